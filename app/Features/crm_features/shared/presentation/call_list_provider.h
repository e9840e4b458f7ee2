#pragma once

#include "Features/crm_features/shared/presentation/late_writes.h"

#include <QVBoxLayout>
#include <QWidget>

#include <functional>

// A page whose writes go through the list's holder says how the last one ended (none while one runs).
template <typename Page, typename Cubit>
concept ReportsListWrites = requires(const Cubit *cubit) {
    { Page::writeOutcome(cubit) } -> std::convertible_to<crm_section::WriteOutcomeOf>;
};

// Provides a new state holder of a call list above its page: the holder starts loading page 1 when it is
// made and is closed when the section goes, so each visit starts over. A write of the page still running then
// keeps the holder until it ends, and reports over the section area the list sat in.
template <typename Cubit, typename Page>
class CallListProvider : public QWidget {
public:
    explicit CallListProvider(bool embedded, QWidget *parent = nullptr)
        : QWidget(parent), cubit_(new Cubit(this)), lateWrites_(new crm_section::LateWrites(this)) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new Page(embedded, this);
        layout->addWidget(page_);
        // A call list names no one record: the outcome is named by the page's title ("Missed Calls").
        if constexpr (ReportsListWrites<Page, Cubit>)
            lateWrites_->follow(
                cubit_, [page = page_] { return page->pageTitle(); }, Page::writeOutcome(cubit_));
    }
    ~CallListProvider() override {
        if constexpr (ReportsListWrites<Page, Cubit>)
            lateWrites_->handOverOrClose();
        else
            cubit_->close();
    }

    Cubit *cubit() const { return cubit_; }
    Page *page() const { return page_; }

private:
    Cubit *cubit_;
    crm_section::LateWrites *lateWrites_;
    Page *page_;
};

// The same for a body that is not a desktop page: a new state holder above whatever body builds.
template <typename Cubit>
class CallListScope : public QWidget {
public:
    explicit CallListScope(const std::function<QWidget *(QWidget *parent)> &body, QWidget *parent = nullptr)
        : QWidget(parent), cubit_(new Cubit(this)) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        body_ = body(this);
        layout->addWidget(body_);
    }
    ~CallListScope() override { cubit_->close(); }

    Cubit *cubit() const { return cubit_; }
    QWidget *body() const { return body_; }

private:
    Cubit *cubit_;
    QWidget *body_;
};
