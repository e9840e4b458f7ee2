#pragma once

#include "Features/dashboard_feature/data/dashboard_response.h"

#include <QWidget>

#include <memory>
#include <vector>

class QVariantAnimation;

// The live-call cards of the active-calls card, one row per channel in list order, painted rather than
// built so that a refresh with hundreds of channels costs one paint of the rows in view. Each card: a
// direction tile with a status dot, the other party's number and direction chip, "Ext:" and "Line:", the
// duration and status chips and, for a call that is up, the Spy button. A card grows to 1.01 and takes a
// light tint under the pointer; the Spy button breathes and turns into a gradient under the pointer.
class ActiveCallList : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 88;

    explicit ActiveCallList(QWidget *parent = nullptr);

    // showNumbers: the tenant's "showCid"; without it the other party's number is masked.
    using ChannelList = std::vector<dashboard::ChannelInfo>;
    // Shared with the answer it belongs to: no copy per refresh.
    void setChannels(std::shared_ptr<const ChannelList> channels, bool showNumbers);
    const ChannelList &channels() const { return *channels_; }

    // Where a row's Spy button is, in this widget; empty for a call that is not up.
    QRect spyButtonRect(int row) const;
    // Why Spy cannot be used now (no phone on the account, or not registered); empty while it can. The buttons
    // then show disabled, say why under the pointer and take no taps.
    void setSpyUnavailable(const QString &reason);
    const QString &spyUnavailable() const { return spyUnavailable_; }
    // The texts a row shows, in reading order (for tests and accessibility).
    QStringList rowTexts(int row) const;
    // The number as a row paints it (cut with "…" only when the row has no room for it whole), and whether
    // the direction chip beside it has room.
    QString shownNumber(int row) const;
    bool showsDirection(int row) const;
    // Where a row paints its number, direction chip (empty when it gave way), duration and status chips.
    struct RowParts {
        QRect number, direction, duration, status;
    };
    RowParts rowParts(int row) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void spyTapped(int row);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct RowTexts {
        QString number, direction, extension, line, duration, status;
    };
    RowTexts textsOf(const dashboard::ChannelInfo &channel) const;
    // Where a row's parts go, in left-to-right terms (mirrored when painted). A chip's box has no height: the
    // chip is centred on its top edge.
    struct RowPlaces {
        QRectF status, duration, number, direction, details;
        QString numberText;
        bool directionShown = false;
    };
    RowPlaces placesOf(int row, const RowTexts &texts) const;
    QFont chipFont() const;
    QFont monoFont() const;
    QFont smallChipFont() const;
    QFont numberFont() const;
    QFont detailFont() const;
    QRectF rowRect(int row) const;
    QRectF mirrored(const QRectF &box) const;
    int rowAt(const QPoint &point) const;
    void paintRow(QPainter &painter, int row);
    void setHoveredRow(int row);
    void updateSpyButtonsInView();

    std::shared_ptr<const ChannelList> channels_ = std::make_shared<const ChannelList>();
    bool showNumbers_ = false;
    int hoveredRow_ = -1;
    bool spyHovered_ = false;
    QString spyUnavailable_;
    qreal hover_ = 0;
    qreal glow_ = 0;
    QVariantAnimation *hoverAnimation_;
    QVariantAnimation *glowAnimation_;
};
