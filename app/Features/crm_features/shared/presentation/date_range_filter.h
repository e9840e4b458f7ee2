#pragma once

#include "Features/crm_features/shared/presentation/date_range_filter_panel.h"
#include "core/utils/completer.h"
#include "core/widgets/overlay_layer.h"

#include <QCoroTask>

class ProgressAnimation;

// The one date-range chooser of the call lists and the reports. The caller passes its current range in and
// receives the new one, as two texts in the API date format, through onApply, at most once per opening.
class DateRangeFilter {
public:
    using OnApply = std::function<void(const QString &start, const QString &end)>;

    // The centred dialog; completes when it closes, whichever way.
    static QCoro::Task<void> showDesktop(QWidget *context, OnApply onApply, QString title,
                                         std::optional<QString> initialStartDate = std::nullopt,
                                         std::optional<QString> initialEndDate = std::nullopt,
                                         std::optional<QDateTime> maxDate = std::nullopt);
    // The bottom sheet of the phone layout; completes when it closes.
    static QCoro::Task<void> showMobile(QWidget *context, std::optional<QString> initialEndDate,
                                        std::optional<QString> initialStartDate, std::optional<QDateTime> maxDate,
                                        OnApply onApply, QString title);

    // The open panel layer over context's window, if any (for tests and the window's own checks).
    static class DateRangeFilterLayer *openLayer(const QWidget *context);

private:
    static QCoro::Task<void> show(QWidget *context, DateRangePanelConfig config);
};

// The barrier (black at 55 %, a click on it closes) and the panel, entering and leaving over 220 ms.
class DateRangeFilterLayer : public OverlayLayer {
    Q_OBJECT
public:
    DateRangeFilterLayer(QWidget *host, DateRangePanelConfig config);
    ~DateRangeFilterLayer() override;

    DateRangeFilterPanel *panel() const { return panel_; }
    Completer<bool> closed() const { return closed_; }
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hostResized() override { placePanel(); }

private:
    void placePanel();
    void completeLater();

    bool isDesktop_;
    DateRangeFilterPanel *panel_;
    ProgressAnimation *transition_;
    Completer<bool> closed_;
    bool closing_ = false;
};
