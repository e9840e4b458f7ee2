#pragma once

#include "Features/crm_features/shared/presentation/crm_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

class QVariantAnimation;

namespace crm_colors {
inline const QColor green(0x10, 0xB9, 0x81);
inline const QColor amber(0xF5, 0x9E, 0x0B);
inline const QColor red(0xEF, 0x44, 0x44);
} // namespace crm_colors

namespace crm_text {
// Server text for a button's label: a lone "&" would mark the next letter as a keyboard shortcut and vanish.
inline QString onButton(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
// What a button labelled through onButton reads as.
inline QString ofButton(QString label) { return label.replace(QStringLiteral("&&"), QStringLiteral("&")); }
} // namespace crm_text

// The hover progress both CRM buttons animate over 200 ms.
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverButton(QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    qreal hoverProgress() const { return hover_; }

private:
    void animateTo(qreal target);

    QVariantAnimation *animation_;
    qreal hover_ = 0;
};

// A square icon button with a tooltip: the icon in the accent colour (the muted text colour without one), a
// faint frame; under the pointer a tint of the accent (green without one).
class WindowsIconButton : public HoverButton {
    Q_OBJECT
public:
    WindowsIconButton(CrmIcon icon, const QString &tooltip, int side, std::optional<QColor> accent = std::nullopt,
                      QWidget *parent = nullptr);

    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CrmIcon icon_;
    int side_;
    std::optional<QColor> accent_;
};

// A framed button with a 14 px icon and a one-line label; under the pointer both take the accent.
class WindowsSmallButton : public HoverButton {
    Q_OBJECT
public:
    WindowsSmallButton(CrmIcon icon, const QString &label, bool destructive,
                       std::optional<QColor> accent = std::nullopt, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, 32}; }
    QColor accent() const { return accent_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CrmIcon icon_;
    QColor accent_;
};

// A filled button of the section's green with an icon, or a spinner and another text while busy, when it
// ignores clicks.
class CrmFilledButton : public QAbstractButton {
    Q_OBJECT
public:
    CrmFilledButton(CrmIcon icon, const QString &text, QWidget *parent = nullptr);

    void setBusy(bool busy, const QString &busyText = {});
    bool isBusy() const { return busy_; }
    // The fill colour; the section's green unless a section has an accent of its own.
    void setAccent(const QColor &accent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CrmIcon icon_;
    QString idleText_;
    QColor accent_ = crm_colors::green;
    bool busy_ = false;
    qreal spin_ = 0;
    QVariantAnimation *spinner_;
};
