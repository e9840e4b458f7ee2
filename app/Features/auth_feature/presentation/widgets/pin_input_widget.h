#pragma once

#include <QWidget>

class QLineEdit;
class QVariantAnimation;

// Four code cells filled one after the other from the keyboard (digits only). The text lives in the
// given line edit, which the owner reads; the cells only draw it.
class PinInputWidget : public QWidget {
public:
    static constexpr int length = 4;

    explicit PinInputWidget(QLineEdit *code, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QSizeF cellSize(bool focused) const;

    QLineEdit *code_;
    QVariantAnimation *pop_;
    int poppedCell_ = -1;
};
