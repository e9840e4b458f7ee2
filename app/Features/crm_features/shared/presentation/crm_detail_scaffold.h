#pragma once

#include "Features/crm_features/shared/presentation/crm_compact_parts.h"

#include <QWidget>

#include <functional>
#include <optional>

class CrmFloatingBar;
class QVBoxLayout;

// The read-only record details frame of the compact CRM screens: the hero with avatar, title, status and the
// Call and Email actions, one card per panel whose rows call, mail, open or copy their value, and the
// skeleton, error and empty states. It keeps nothing of the record: every show() draws the inputs given.
class CrmDetailScaffold : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString title;
        QString subtitle;
        QString avatarText;
        QString statusLabel;
        std::optional<QColor> statusColor;
        QString visiblePhone;
        QString callPhone;
        QString email;
        QString callName;
        QList<crm_compact::DetailPanel> panels;
        bool isLoading = false;
        bool hasContent = false;
        QString errorText;
    };

    CrmDetailScaffold(const crm_compact::Palette &palette, std::function<void()> onRefresh, QWidget *parent);
    void show(const Inputs &inputs);

    // What the body shows: "skeleton", "error", "panels" or "empty".
    QString bodyKind() const { return bodyKind_; }
    int heroHeight() const;

    // Row actions, also behind the hero's quick actions.
    static void placeCall(const QString &number, const QString &displayName);
    static void launch(QWidget *view, const QUrl &address);
    static void copyToClipboard(QWidget *view, const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHero(const Inputs &inputs);
    QWidget *buildBody(const Inputs &inputs);
    QWidget *panelCard(const crm_compact::DetailPanel &panel, const QString &callName);
    QWidget *detailRow(const crm_compact::DetailField &field, bool divider, const QString &callName);

    const crm_compact::Palette &palette_;
    std::function<void()> onRefresh_;
    crm_compact::PullList *scroll_;
    QWidget *hero_ = nullptr;
    CrmFloatingBar *bar_;
    QString bodyKind_;
    QString shown_;
    qsizetype cardsShown_ = 0; // cards of the last drawing, which a redraw does not bring in again
};
