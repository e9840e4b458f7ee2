#pragma once

#include "core/utils/cubit.h"
#include "core/utils/value_notifier.h"

#include <QString>

#include <array>

enum class EditAccountDetailsState { initial };
enum class ChangePasswordState { initial };

// The holders of the account-edit and password pages, which do not exist yet: each keeps three empty
// text fields and its initial state, and does nothing else.
template <typename State>
class AccountFormCubit : public Cubit<State> {
public:
    explicit AccountFormCubit(QObject *parent = nullptr);

    const std::array<ValueNotifier<QString> *, 3> &textFields() const { return fields_; }

protected:
    void onClose() override;

private:
    std::array<ValueNotifier<QString> *, 3> fields_;
};

extern template class AccountFormCubit<EditAccountDetailsState>;
extern template class AccountFormCubit<ChangePasswordState>;

class EditAccountDetailsCubit : public AccountFormCubit<EditAccountDetailsState> {
public:
    using AccountFormCubit::AccountFormCubit;
};

class ChangePasswordCubit : public AccountFormCubit<ChangePasswordState> {
public:
    using AccountFormCubit::AccountFormCubit;
};
