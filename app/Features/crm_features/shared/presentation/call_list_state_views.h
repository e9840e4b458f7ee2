#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

// The three views that stand in for a call list's rows (loading, failed, empty). Each list declares its own
// classes on these, with its own texts and form.
namespace call_list_views {

// A turning arc in the theme's primary colour.
class ProgressRing : public QWidget {
public:
    explicit ProgressRing(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *turn_;
};

// A large line icon, drawn in a colour the view picks from the theme.
class StateIcon : public QWidget {
public:
    StateIcon(const char *outline, std::function<QColor(const QWidget *)> color, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {72, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const char *outline_;
    std::function<QColor(const QWidget *)> color_;
};

// The missed form (missed and answered lists) and the outbound form.
enum class StateForm { missed, outbound };

class LoadingView : public QWidget {
public:
    LoadingView(const QString &text, StateForm form, QWidget *parent = nullptr);
    QString text() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    QLabel *label_;
    StateForm form_;
};

class ErrorView : public QWidget {
public:
    ErrorView(const QString &message, std::function<void()> onRetry, StateForm form, QWidget *parent = nullptr);
    QString title() const;
    QString message() const;
    bool messageIsBoxed() const { return form_ == StateForm::missed; }
    QPushButton *retryButton() const { return retry_; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    QLabel *title_;
    QLabel *message_;
    QPushButton *retry_;
    StateForm form_;
};

// In place of the loading footer after a next page failed: the rows stay above it, and Retry asks for that
// page again. Every paged list shows this one, the CRM lists too (crm_section::loadMoreFailure).
class LoadMoreFailedView : public QWidget {
public:
    LoadMoreFailedView(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);
    QString message() const;
    QPushButton *retryButton() const { return retry_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    QLabel *message_;
    QPushButton *retry_;
};

struct EmptyTexts {
    QString title;
    QString message;
};

class EmptyView : public QWidget {
public:
    EmptyView(const EmptyTexts &texts, bool isSearchResult, std::function<void()> onClearSearch, const char *callIcon,
              QWidget *parent = nullptr);
    QString title() const;
    QString message() const;
    // None unless the view shows a search's empty result.
    QPushButton *clearSearchButton() const { return clear_; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    QLabel *title_;
    QLabel *message_;
    QPushButton *clear_ = nullptr;
};

// Icons of the lists' empty views.
namespace icons {
extern const char *const missedCall;
extern const char *const answeredCall;
extern const char *const outboundCall;
} // namespace icons

} // namespace call_list_views
