#pragma once

#include "Features/reporting_features/shared/presentation/report_paint.h"

#include <QString>

class QLabel;
class QVBoxLayout;

// A key figure on a two-colour diagonal gradient: icon, optional trend pill, value, title and caption.
class KpiCard : public PaintedReportPiece {
    Q_OBJECT
public:
    struct Content {
        const char *icon = nullptr;
        QString title;
        QString value;
        QString caption;
        QColor from;
        QColor to;
        QString trend; // no pill when empty
        bool trendRising = true;
        friend bool operator==(const Content &, const Content &) = default;
    };

    explicit KpiCard(QWidget *parent = nullptr);
    void setContent(const Content &content);
    const Content &content() const { return content_; }

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    Content content_;
};

// A small figure tile 188 px wide: an icon badge and the label in capitals, the value shaded from the text
// colour towards the accent, and a dot before the caption. The wash and border follow the accent.
class CreativeIndicatorTile : public PaintedReportPiece {
    Q_OBJECT
public:
    struct Content {
        const char *icon = nullptr;
        QString label;
        QString value;
        QString caption;
        QColor accent;
        friend bool operator==(const Content &, const Content &) = default;
    };

    explicit CreativeIndicatorTile(QWidget *parent = nullptr, int width = 188);
    void setContent(const Content &content);
    const Content &content() const { return content_; }

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    Content content_;
};

// A report section: a rounded card with an icon tile, a bold title and a subtitle over its content.
class ReportSectionCard : public QWidget {
    Q_OBJECT
public:
    ReportSectionCard(const char *icon, const QString &title, const QString &subtitle, const QColor &accent,
                      QWidget *parent = nullptr);
    QVBoxLayout *content() const { return content_; }
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    const char *icon_;
    QColor accent_;
    QLabel *iconTile_;
    QLabel *title_;
    QLabel *subtitle_;
    QVBoxLayout *content_;
};

// A short centred text in the secondary colour, optionally under a large faded icon, for an empty section.
QWidget *reportPlaceholder(const QString &text, const char *icon, QWidget *parent);
