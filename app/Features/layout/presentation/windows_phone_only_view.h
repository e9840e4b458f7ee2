#pragma once

#include <QWidget>

class BottomNavigationCubit;
class CallHistoryPanel;
class DesktopDialPanel;
class QAbstractButton;
class QStackedLayout;
class QVariantAnimation;
class HistoryColumnDivider;
class PhoneOnlySettingsLayer;

// The whole window in the phone-only app mode: the dial panel, the call history beside it with a
// draggable divider, a top bar with the settings button, and the settings sliding in from the
// right. It runs its own permission poll, so the app mode follows the permissions here too.
class WindowsPhoneOnlyView : public QWidget {
    Q_OBJECT
public:
    explicit WindowsPhoneOnlyView(QWidget *parent = nullptr);

    BottomNavigationCubit *navigationCubit() const { return navigationCubit_; }
    bool isLoading() const;
    int historyWidth() const { return historyWidth_; }
    bool isDraggingDivider() const { return isDraggingDivider_; }
    bool showSettings() const { return showSettings_; }
    CallHistoryPanel *historyPanel() const { return history_; }
    HistoryColumnDivider *divider() const { return divider_; }
    QWidget *settingsLayer() const;
    QAbstractButton *settingsButton() const { return settingsButton_; }

    void toggleSettings();
    // The divider's drag: start, movement by dx, end.
    void beginDividerDrag();
    void dragDividerBy(int dx);
    void endDividerDrag();

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void render();
    void buildContent();
    void layOutHistory();

    BottomNavigationCubit *navigationCubit_;
    bool showCid_;
    int historyWidth_;
    bool isDraggingDivider_ = false;
    bool showSettings_ = false;
    QVariantAnimation *settingsAnimation_;
    QStackedLayout *faces_;
    QWidget *content_ = nullptr;
    CallHistoryPanel *history_ = nullptr;
    HistoryColumnDivider *divider_ = nullptr;
    DesktopDialPanel *dialPanel_ = nullptr;
    QAbstractButton *settingsButton_ = nullptr;
    PhoneOnlySettingsLayer *settings_ = nullptr;
};

// The strip between the history and the dial panel: a resize cursor, a fading accent line and a grip.
class HistoryColumnDivider : public QWidget {
    Q_OBJECT
public:
    explicit HistoryColumnDivider(WindowsPhoneOnlyView *view);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    WindowsPhoneOnlyView *view_;
    qreal lastX_ = 0;
};
