// The help texts of classroom-assets-admin.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace AdminHelp {

QStringList commands();
QString overview();
// Nullopt for a name that is no command.
std::optional<QString> forCommand(const QString& command);

} // namespace AdminHelp
