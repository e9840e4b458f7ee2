#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class RoundCallButton;

// The plain card of a ringing call: who calls and the red and green buttons, without animation.
// Stands in when the animated card cannot set itself up, draw or even be created.
class IncomingCallFallbackCard : public QWidget {
    Q_OBJECT
public:
    explicit IncomingCallFallbackCard(QWidget *parent = nullptr);

    // number and type are left out when empty.
    void setContent(const QString &title, const QString &number, const std::optional<QString> &type);
    void setActions(std::function<void()> onDecline, std::function<void()> onAccept);

    QString title() const;
    QString number() const;
    RoundCallButton *declineButton() const { return decline_; }
    RoundCallButton *acceptButton() const { return accept_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QLabel *heading_;
    QLabel *title_;
    QLabel *number_;
    QWidget *badge_;
    RoundCallButton *decline_;
    RoundCallButton *accept_;
};
