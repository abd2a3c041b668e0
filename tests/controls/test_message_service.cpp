// The real message box of the message service: a prompt that quotes a stored or typed value shows
// it as it stands, markup and all.
#include "controls/MessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class MessageServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { MessageService::setHandler({}); }

    void promptShowsAsItStands_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::newRow("bold") << u"<b>組別編號</b> 12"_s;
        QTest::newRow("hidden text") << u"<font color=white>看不見</font>的說明"_s;
        QTest::newRow("a picture") << u"<img src=\"pc04.ico\">"_s;
        QTest::newRow("an entity") << u"&lt;不是標記&gt;"_s;
    }

    void promptShowsAsItStands()
    {
        QFETCH(QString, prompt);
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        bool answered = false;
        // The box is modal: it is read and closed from inside its own event loop.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            const auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
            format = label ? label->textFormat() : box->textFormat();
            shown = label ? label->text() : QString();
            answered = true;
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(10);
        QCOMPARE(MessageService::show(prompt, u"標題"_s, MessageService::Icon::Warning),
                 MessageService::Answer::Ok);
        QVERIFY(answered);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, prompt);
    }
};

QTEST_MAIN(MessageServiceTest)
#include "test_message_service.moc"
