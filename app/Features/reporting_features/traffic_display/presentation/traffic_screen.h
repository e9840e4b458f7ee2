#pragma once

#include <QWidget>

#include <memory>

class DisplayTrafficBloc;

// The traffic section and the "/trafficReport" page for one direction, fixed for its lifetime. It holds an
// event processor of its own for the compact body; the desktop body takes another.
class TrafficScreen : public QWidget {
public:
    explicit TrafficScreen(bool initialOutbound, QWidget *parent = nullptr);
    ~TrafficScreen() override;

    bool initialOutbound() const { return initialOutbound_; }

    // A new event processor from the registry (one built here when the registry has none, as on a bare route).
    static std::unique_ptr<DisplayTrafficBloc> takeTrafficBloc();

private:
    bool initialOutbound_;
    std::unique_ptr<DisplayTrafficBloc> bloc_;
};
