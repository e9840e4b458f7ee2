#pragma once

#include <QDialog>

#include <functional>

class DialPanelBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

enum class TransferTypeSelection { blind, attended };

// The modal choice of a transfer: Blind or Attended, and the target number (digits only). It closes
// itself on Cancel, the close button or a valid submission, and only then hands the number to the
// callback of the chosen kind.
class TransferDialog : public QDialog {
    Q_OBJECT
public:
    using NumberCallback = std::function<void(const QString &number)>;

    TransferDialog(bool isDark, NumberCallback onBlindTransfer, NumberCallback onAttendedTransfer,
                   QWidget *parent = nullptr);

    TransferTypeSelection selectedType() const { return selectedType_; }
    QTabBar *tabs() const { return tabs_; }
    QLineEdit *numberField() const { return number_; }
    QPushButton *actionButton() const { return action_; }
    QPushButton *cancelButton() const { return cancel_; }
    DialPanelBar *messageBar() const { return bar_; }

    // The action button and Enter.
    void submit();

    // Opens the dialog as a modal card over context's window, the page beneath dimmed and blocked.
    void openOver(const QWidget *context);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The message bar floats on the barrier beside the card, never over its buttons.
    void placeBar();
    void selectType(int tab);
    void keepDigitsOnly(const QString &text);

    bool isDark_;
    NumberCallback onBlind_;
    NumberCallback onAttended_;
    TransferTypeSelection selectedType_ = TransferTypeSelection::blind;
    QTabBar *tabs_;
    QLabel *cardHeading_;
    QLabel *cardText_;
    QLineEdit *number_;
    QPushButton *cancel_;
    QPushButton *action_;
    DialPanelBar *bar_;
};
