#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class SpyActionButton;

// The phase line of the listen-in view: its words and the colour that carries the phase.
struct SpyPhaseLabel {
    QString text;
    QColor color;
    static SpyPhaseLabel of(const DialPanelState &state);
};

// Connected, for the listen-in view: in the call, neither ringing nor being set up.
bool spyCallConnected(const DialPanelState &state);
// How far the radar's arc goes round: the countdown while armed, full once the extension was sent.
qreal spyProgress(const DialPanelState &state);

// The radar disc: faint rings, cross, progress arc, expanding rings while connected, a rotating
// sweep and the target's number and extension on its face.
class SpyRadar : public QWidget {
    Q_OBJECT
public:
    explicit SpyRadar(QWidget *parent = nullptr);
    void setContent(const QString &number, const QString &extension, std::optional<int> countdown, qreal progress,
                    bool connected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString number_;
    QString extension_;
    std::optional<int> countdown_;
    qreal progress_ = 0;
    bool connected_ = false;
    QVariantAnimation *sweep_;
    QVariantAnimation *pulse_;
};

// Fourteen thin bars that rise and fall while the listen-in is live, flat and dim otherwise.
class SpyEqualizer : public QWidget {
    Q_OBJECT
public:
    explicit SpyEqualizer(QWidget *parent = nullptr);
    void setLive(bool live);
    bool isLive() const { return live_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool live_ = false;
    QList<qreal> phases_;
    QVariantAnimation *clock_;
};

// A listen-in action: an icon and a capital label on the tone's gradient; hover glows, a press
// shrinks it, a disabled one is faded and ignores taps.
class SpyActionButton : public QWidget {
    Q_OBJECT
public:
    enum class Tone { accent, danger };
    SpyActionButton(Tone tone, std::function<void()> onTap, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    QString label() const { return label_; }
    void setActive(bool active);
    bool isActive() const { return active_; }
    void press();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Tone tone_;
    std::function<void()> onTap_;
    QString label_;
    bool active_ = true;
    bool hovered_ = false;
    bool pressed_ = false;
};

// The dial panel while listening in: chips, phase line, radar, equalizer and the send and end
// actions over an animated backdrop. Renders the controller's state only.
class ListenInView : public QWidget {
    Q_OBJECT
public:
    ListenInView(std::function<void()> onSend, std::function<void()> onEnd, QWidget *parent = nullptr);
    void render(const DialPanelState &state);

    SpyActionButton *sendButton() const { return send_; }
    SpyActionButton *endButton() const { return end_; }
    QString phaseText() const { return phase_.text; }
    SpyEqualizer *equalizer() const { return equalizer_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    DialPanelState state_;
    SpyPhaseLabel phase_;
    QString direction_;
    SpyRadar *radar_;
    SpyEqualizer *equalizer_;
    SpyActionButton *send_;
    SpyActionButton *end_;
    QVariantAnimation *wave_;
    QVariantAnimation *dot_;
};
