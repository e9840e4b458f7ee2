#pragma once

#include "core/utils/completer.h"
#include "core/widgets/overlay_layer.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

// One entry of a compact report's filter picker. The leading "all" entry has no value.
struct MobileFilterOption {
    std::optional<QString> value;
    QString label;
    std::optional<QString> subtitle;
    friend bool operator==(const MobileFilterOption &, const MobileFilterOption &) = default;
};

// The options whose label or subtitle holds the query (trimmed, any case), in their order; all of them for an
// empty query.
QList<MobileFilterOption> mobileFilterMatches(const QList<MobileFilterOption> &options, const QString &query);
// Long lists get a search field; six entries and fewer do not.
inline bool mobileFilterOffersSearch(qsizetype count) { return count > 6; }
// "Mar 5", or "Mar 5 → Mar 12" when the end falls on another day; never the year.
QString mobileFilterShortRange(const QDateTime &start, const std::optional<QDateTime> &end);

using MobileFilterPick = std::function<void(const std::optional<QString> &value)>;

struct MobileFilterSheetConfig {
    QString title;
    QList<MobileFilterOption> options;
    std::optional<QString> current;
    QColor accent;
    bool dark = false;
    MobileFilterPick onPick;
};

// Opens the picker over context's window; completes when it closes. onPick runs only for a tapped row, after
// the sheet has started to close.
QCoro::Task<void> showMobileFilterSheet(QWidget *context, MobileFilterSheetConfig config);

// The picker: a barrier and a sheet rising from the bottom at 60 % of the height that its handle drags
// between 40 % and 92 %; dragging it well below closes it.
class MobileFilterSheet : public OverlayLayer {
    Q_OBJECT
public:
    MobileFilterSheet(QWidget *host, MobileFilterSheetConfig config);
    ~MobileFilterSheet() override;

    static MobileFilterSheet *openSheet(const QWidget *context);
    Completer<bool> closed() const { return closed_; }
    void dismiss();

    QLineEdit *searchField() const { return search_; }
    // The labels of the rows on view, in order; "No matches" shows when it is empty.
    QStringList rowLabels() const;
    QAbstractButton *row(const QString &label) const;
    QAbstractButton *closeButton() const { return close_; }
    double heightFraction() const { return fraction_; }
    // A drag of the handle by dy pixels (down is positive), as a finger or the mouse gives it.
    void dragBy(int dy);
    void endDrag();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hostResized() override { placeSheet(); }

private:
    void placeSheet();
    void fillRows();
    void pick(const std::optional<QString> &value);

    MobileFilterSheetConfig config_;
    QWidget *sheet_;
    QAbstractButton *close_;
    QLineEdit *search_ = nullptr;
    QVBoxLayout *rows_;
    Completer<bool> closed_;
    double fraction_ = 0.6;
    double dragged_ = 0.6; // where the finger holds the sheet, unclamped
    std::optional<int> dragY_;
    bool closing_ = false;
};

// A filter pill of the compact dashboards' strips: icon and label, tinted with the accent (red when danger)
// while active.
class MobileFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        const char *icon = nullptr;
        QColor accent;
        bool active = false;
        bool danger = false;
        int maxLabelWidth = 140;
    };
    MobileFilterChip(const QString &label, Look look, QWidget *parent);
    QColor effectiveColour() const;
    bool isActive() const { return look_.active; }
    // The label as drawn, cut with an ellipsis past the maximum width.
    QString shownLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
};
