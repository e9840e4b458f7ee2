#pragma once

#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/dial_features/dial_panel/presentation/tap_control.h"

#include <QString>

class ProgressAnimation;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class SvgImageWidget;

// A round button without a label: answer, decline, hang up. A gradient of its colour, a white icon.
class RoundCallButton : public TapControl {
    Q_OBJECT
public:
    RoundCallButton(DialIcon icon, const QColor &color, int diameter, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DialIcon icon_;
    QColor color_;
};

// One of the four call controls: a 48-px circle with its icon and a label under it; green while the
// state it controls is on. A label cut to a narrow button shows whole as its tooltip.
class CircleControlButton : public TapControl {
    Q_OBJECT
public:
    static constexpr int changeMs = 150;

    CircleControlButton(QWidget *parent = nullptr);
    void setLook(DialIcon icon, const QString &label, bool active);
    QString label() const { return label_; }
    bool isActive() const { return active_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont labelFont() const;
    void showWholeLabelWhenCut();

    DialIcon icon_ = DialIcon::mic;
    QString label_;
    bool active_ = false;
    ProgressAnimation *hover_;
    ProgressAnimation *press_;
    ProgressAnimation *activeness_;
};

// A 44 × 36 key of the in-call keypad.
class CompactDtmfKey : public TapControl {
    Q_OBJECT
public:
    explicit CompactDtmfKey(const QString &digit, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString digit_;
};

// A CRM hand-off of the running call: full width, 52 px, a gradient of its colour with a white
// label; fades in and rises 24 px over 500 ms when it appears.
class CrmActionButton : public TapControl {
    Q_OBJECT
public:
    static constexpr int enterMs = 500;

    // icon drawn in a small translucent frame; or, with svgAsset, that asset drawn white, unframed.
    CrmActionButton(const QString &label, DialIcon icon, const QColor &color, QWidget *parent = nullptr);
    CrmActionButton(const QString &label, const QString &svgAsset, const QColor &color, QWidget *parent = nullptr);
    QString label() const { return label_; }

    // Runs the entrance again, as when the button enters the view.
    void playEntrance();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();

    QString label_;
    DialIcon icon_ = DialIcon::call;
    QColor color_;
    SvgImageWidget *svg_ = nullptr;
    QVariantAnimation *entrance_;
    qreal entered_ = 1.0;
};
