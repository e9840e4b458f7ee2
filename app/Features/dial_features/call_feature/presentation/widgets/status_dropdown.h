#pragma once

#include "core/platform/sip_state.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class StatusCubit;

// The compact overview's presence card: while registered, the running call's banner or the company's
// statuses; otherwise the connection state with Reconnect. Each new connection posts the available
// status unless a saved one exists.
class StatusDropdown : public QWidget {
    Q_OBJECT
public:
    explicit StatusDropdown(bool isDark, QWidget *parent = nullptr);

    enum class Shown { connectionCard, statusCard, callBanner };
    Shown shown() const;
    QString connectionText() const;
    QString bannerTitle() const;
    QComboBox *statusChoice() const { return choice_; }
    QPushButton *reconnectButton() const { return reconnect_; }
    StatusCubit *statusCubit() const { return cubit_; }

private:
    void onSipStateChanged(const SipState &state);
    void render();
    void renderStatuses();

    bool isDark_;
    SipState sipState_;
    QStackedLayout *pages_;
    QWidget *connectionCard_;
    QLabel *connectionText_;
    QLabel *connectionError_;
    QPushButton *reconnect_;
    QWidget *statusCard_;
    QComboBox *choice_;
    QLabel *statusLoading_;
    QWidget *banner_;
    QLabel *bannerTitle_;
    QLabel *bannerSubtitle_;
    StatusCubit *cubit_ = nullptr;
};
