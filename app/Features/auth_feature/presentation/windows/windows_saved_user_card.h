#pragma once

#include "Features/auth_feature/data/models/saved_user.h"
#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "Features/auth_feature/presentation/widgets/style_transition.h"

#include <QWidget>

class QVariantAnimation;

// One saved account in the strip: avatar, name, company, e-mail and, when selected, a ready badge; a ×
// in the top right corner asks for removal. Pointer only.
class WindowsSavedUserCard : public QWidget, public BoxShadowSource {
    Q_OBJECT
public:
    static constexpr int fullWidth = 260;
    static constexpr int compactWidth = 180;
    static constexpr int fullHeight = 144;
    static constexpr int compactHeight = 84;

    WindowsSavedUserCard(SavedUser user, bool selected, bool dark, int index, bool compact, QWidget *parent = nullptr);

    const SavedUser &user() const { return user_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isCompact() const { return compact_; }
    // The × button, in the card's coordinates.
    QRect deleteButtonRect() const;
    // The text on the card: display name, else the e-mail before its "@".
    QString shownName() const;

    // One of nine colours, fixed for an e-mail address.
    static QColor paletteColor(const QString &email);

    struct Look {
        QColor fill;
        QColor border;
        qreal borderWidth = 1.5;
        QColor shadow;
        qreal shadowBlur = 0;
        bool operator==(const Look &) const = default;
        static Look lerp(const Look &a, const Look &b, double t);
    };

    std::optional<BoxShadow> boxShadow() const override;
    QRectF shadowBox() const override;

Q_SIGNALS:
    void selectRequested();
    void deleteRequested();

protected:
    const QWidget *shadowWidget() const override { return this; }
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Look lookFor() const;
    void paintAvatar(QPainter &painter, const QRectF &area) const;
    void paintFullContent(QPainter &painter, const QRectF &content) const;
    void paintCompactContent(QPainter &painter, const QRectF &content) const;

    SavedUser user_;
    bool selected_;
    bool dark_;
    bool compact_;
    bool hovered_ = false;
    bool deleteHovered_ = false;
    StyleTransition<Look> look_;
    double deleteHover_ = 0;
    QVariantAnimation *deleteAnimation_;
    QVariantAnimation *entrance_;
};
