#pragma once

#include <QWidget>

#include <memory>

class DisplayPerformanceCubit;

// A workspace page of the performance report. It owns a new state holder for its lifetime and closes it
// with itself; a page that opens on the outbound report switches to it after its first frame, and not at
// all when it goes before that.
class PerformancePage : public QWidget {
public:
    ~PerformancePage() override;
    DisplayPerformanceCubit *cubit() const { return cubit_.get(); }

protected:
    PerformancePage(const QString &name, bool opensOutbound, QWidget *parent);
    void setBody(QWidget *body);
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<DisplayPerformanceCubit> cubit_;
    bool opensOutbound_;
    bool shownOnce_ = false;
};

// The inbound report page (the workspace opens it with initialOutbound false).
class PerformanceScreen : public PerformancePage {
public:
    explicit PerformanceScreen(bool initialOutbound, QWidget *parent = nullptr);
    bool initialOutbound() const { return initialOutbound_; }

private:
    bool initialOutbound_;
};

// The outbound report page.
class OutPerformanceScreen : public PerformancePage {
public:
    explicit OutPerformanceScreen(QWidget *parent = nullptr);
};
