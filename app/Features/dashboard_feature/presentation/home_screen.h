#pragma once

#include <QWidget>

#include <chrono>

class CustomScaffold;
class HomeCubit;
class MobileHomeView;
class MessageBarArea;
class WindowsHome;

// The overview section: owns the dashboard's HomeCubit for as long as it is shown (created and started
// here, closed when the screen goes), the desktop overview page (the compact one on a small screen), and
// the place of its message bars. The holder refreshes only while the screen can be seen: hidden, in the
// tray or minimised, it asks the server nothing, and it refreshes once when it is back.
class HomeScreen : public QWidget {
public:
    explicit HomeScreen(QWidget *parent = nullptr);
    // Tests shorten the refresh cycle.
    HomeScreen(std::chrono::milliseconds refreshInterval, QWidget *parent);
    ~HomeScreen() override;

    HomeCubit *cubit() const { return cubit_; }
    // The desktop page; null when the compact overview is shown.
    WindowsHome *page() const { return page_; }
    MobileHomeView *compactPage() const;
    MessageBarArea *messageBars() const { return messageBars_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    HomeCubit *cubit_;
    CustomScaffold *scaffold_;
    WindowsHome *page_;
    MessageBarArea *messageBars_;
};
