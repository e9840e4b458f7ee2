#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis at its width. Its text is a caller's or a contact's
// name or number: shown as text, never as markup. "fullText" is the whole text, as tools reading the screen
// find it on every eliding label.
class ElidedLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString fullText READ fullText)
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString full_;
};
