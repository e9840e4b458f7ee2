#pragma once

#include "core/widgets/symbol_icon.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class ClockTimer;
class QLabel;
class QPushButton;

// One bar at the bottom of a view: a message, its colour and an optional action.
struct MessageBarRequest {
    QString text;
    QColor background;
    // Drawn in white before the text, from the SVG icons: never a glyph inside the text.
    std::optional<SymbolIcon> icon;
    QString actionLabel; // empty: no action
    QColor actionColor = Qt::white;
    std::function<void()> action;
    std::chrono::milliseconds duration{4000};
    // A click on the bar beside its action takes it away before its time.
    bool dismissOnClick = false;
};

// How long a bar must stay for its text to be read: 4 s for a line, a second more for every 15 characters beyond,
// up to 20 s.
std::chrono::milliseconds readingTime(const QString &text);

// Where a view shows message bars. Views find the nearest host above them (findAbove).
class MessageBarHost {
public:
    virtual ~MessageBarHost() = default;
    virtual void showMessageBar(const MessageBarRequest &request) = 0;
};

// The message-bar host as a widget: shows one bar at a time, a newer one replacing the older.
class MessageBarArea : public QWidget, public MessageBarHost {
    Q_OBJECT
public:
    // A press this soon after a bar shows was aimed at what lay there before it: it takes nothing away.
    static constexpr std::chrono::milliseconds pressGrace{500};

    explicit MessageBarArea(QWidget *parent = nullptr);

    void showMessageBar(const MessageBarRequest &request) override;
    void dismiss();

    bool isShowingBar() const { return !isHidden(); }
    QString text() const;
    QPushButton *actionButton() const { return action_; }
    // The colour of the bar shown last.
    QColor background() const { return background_; }

Q_SIGNALS:
    // The bar went: its time was up, or it was clicked away or its action taken.
    void dismissed();

protected:
    void setCornerRadius(int radius) { cornerRadius_ = radius; }
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inPressGrace() const;

    QLabel *label_;
    QLabel *icon_;
    QPushButton *action_;
    std::function<void()> onAction_;
    QPointer<ClockTimer> hideTimer_;
    QPointer<ClockTimer> graceTimer_;
    QColor background_;
    bool dismissOnClick_ = false;
    int cornerRadius_ = 6;
};
