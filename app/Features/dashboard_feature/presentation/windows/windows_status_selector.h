#pragma once

#include <QPointer>
#include <QWidget>

class HomeCubit;
class QVariantAnimation;
class StatusMenuOverlay;

// The agent's presence status in the connection card. While the SIP account is registered a tap opens the
// company's statuses in a menu over the window (8 px below the selector, 60 px wider, at most 320 px high);
// choosing one sets it through HomeCubit without waiting, and the selector shows the new status once the
// server has taken it. The chevron turns and the menu fades over 200 ms; an open while the menu is closing
// is refused. The menu's place is taken when it opens.
class WindowsStatusSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuGap = 8;
    static constexpr int menuExtraWidth = 60;
    static constexpr int menuMaxHeight = 320;

    WindowsStatusSelector(HomeCubit *cubit, bool isRegistered, QWidget *parent = nullptr);
    ~WindowsStatusSelector() override;

    void setRegistered(bool registered);
    bool isRegistered() const { return isRegistered_; }
    bool isOpen() const { return isOpen_; }
    bool isClosing() const { return isClosing_; }
    StatusMenuOverlay *menu() const { return overlay_; }

    // The name shown ("Select Status" without a selection) and the hint under it ("" when not registered).
    QString shownName() const;
    QString shownHint() const;

    QSize sizeHint() const override { return {260, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Tells assistive technology what the painted selector shows.
    void tellShown();
    void toggleDropdown();
    void showOverlay();
    void removeOverlay(bool immediate = false);
    void choose(int index);

    QPointer<HomeCubit> cubit_;
    bool isRegistered_;
    bool isOpen_ = false;
    bool isHovered_ = false;
    bool isClosing_ = false;
    QPointer<StatusMenuOverlay> overlay_;
    QVariantAnimation *animationController_;
    qreal progress_ = 0; // 0 closed .. 1 open: chevron turn and menu opacity
};
