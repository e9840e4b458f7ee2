#pragma once

#include <QLineEdit>

// The dial view's number field: takes only "0"-"9", "+", "*" and "#" as typed, shows every
// character as "•" while numbers are hidden (and then offers no copy, cut or drag), and hands every
// paste (keyboard, context menu) to the view's one paste rule instead of inserting it itself.
class DialNumberField : public QLineEdit {
    Q_OBJECT
public:
    explicit DialNumberField(QWidget *parent = nullptr);

    void setMasked(bool masked);
    bool isMasked() const { return echoMode() != QLineEdit::Normal; }
    void setCompact(bool compact);
    // Shown while the field is empty, smaller than the number (16 px, compact 14).
    void setHint(const QString &hint);
    QString hint() const { return hint_; }
    void setHintColor(const QColor &color);

Q_SIGNALS:
    void pasteRequested();
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyFont();

    bool compact_ = false;
    QString hint_;
    QColor hintColor_;
};
