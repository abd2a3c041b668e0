// An option button of an OptionGroup: clicking it selects it, and clicking it again keeps it selected.
#pragma once

#include <QColor>
#include <QRadioButton>

class QStyleOptionButton;

class OptionButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit OptionButton(QWidget* parent = nullptr);

    void setFrame(int left, int top, int width, int height); // twips
    void setCaption(const QString& caption) { setText(caption); }
    QString caption() const { return text(); }
    void setBackColor(quint32 bbggrr);
    QColor backColor() const;

signals:
    // Raised after the base class has handled the focus.
    void gotFocus();

protected:
    void nextCheckState() override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QStyleOptionButton styleOption() const;
    // Adds word wrap by the widget's height; painting and focusFrame both use these flags, so the
    // drawn lines and the frame agree.
    int captionFlags(const QStyleOptionButton& option) const;
    QRect captionArea(const QStyleOptionButton& option) const;
    // hitButton joins this rectangle to the indicator's, so it also decides which clicks count.
    QRect focusFrame(const QStyleOptionButton& option) const;
};
