#include "Features/dial_features/dial_panel/logic/transfer_manager.h"

TransferManager &TransferManager::instance() {
    static auto *manager = new TransferManager;
    return *manager;
}

QCoro::Task<bool> TransferManager::blindTransfer(kivora::sip::CallPtr call, QString target) {
    if (!call || target.trimmed().isEmpty())
        co_return false;
    co_return call->refer(target.trimmed()) != nullptr;
}

QCoro::Task<bool> TransferManager::startAttendedTransfer(kivora::sip::CallPtr, QString) { co_return false; }

QCoro::Task<bool> TransferManager::completeAttendedTransfer() { co_return false; }

QCoro::Task<bool> TransferManager::cancelAttendedTransfer() { co_return false; }
