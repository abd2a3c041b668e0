// The one way the program shows a message box: a real modal QMessageBox, or a test's answer.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

class MessageService
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo };
    enum class Answer { Ok, Cancel, Yes, No };

    struct Request
    {
        QString prompt;
        QString title; // as shown: the caller's title, or the program's title when none was given
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Answer defaultButton = Answer::Ok;
    };
    using Handler = std::function<Answer(const Request&)>;

    // A title of nullopt shows the program's title; an empty text shows an empty title bar.
    static Answer show(const QString& prompt, const std::optional<QString>& title = std::nullopt,
                       Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
                       Answer defaultButton = Answer::Ok, QWidget* parent = nullptr);

    // The program's title, shown when a caller gives none.
    static QString programTitle();

    // Tests answer the boxes themselves; an empty handler restores the real boxes.
    static void setHandler(Handler handler);

private:
    static Handler& handler();
};
