#include "controls/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

MessageService::Handler& MessageService::handler()
{
    static Handler current;
    return current;
}

void MessageService::setHandler(Handler h)
{
    handler() = std::move(h);
}

QString MessageService::programTitle()
{
    // Not the application's display name: Qt would append that to every window caption.
    return QStringLiteral("Computer Class Asset Management System");
}

MessageService::Answer MessageService::show(const QString& prompt, const std::optional<QString>& title,
                                            Icon icon, Buttons buttons, Answer defaultButton, QWidget* parent)
{
    const Request request{prompt, title.value_or(programTitle()), icon, buttons, defaultButton};
    if (handler())
        return handler()(request);

    QMessageBox box(parent);
    // A prompt may quote a stored or typed value: it is shown as it stands, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.prompt);
    box.setWindowTitle(request.title);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    const bool yesNo = buttons == Buttons::YesNo;
    QPushButton* ok = box.addButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    QPushButton* cancel = buttons == Buttons::OkCancel ? box.addButton(QMessageBox::Cancel)
                          : yesNo                      ? box.addButton(QMessageBox::No)
                                                       : nullptr;
    const bool cancelFirst = defaultButton == Answer::Cancel || defaultButton == Answer::No;
    box.setDefaultButton(cancelFirst && cancel ? cancel : ok);
    // Escape (and the frame's close control) answers Cancel (or No) when there is one, otherwise OK.
    box.setEscapeButton(cancel ? cancel : ok);
    box.exec();
    if (yesNo)
        return box.clickedButton() == ok ? Answer::Yes : Answer::No;
    return box.clickedButton() == ok ? Answer::Ok : Answer::Cancel;
}
