#pragma once

#include <QCoroTask>

// Runs a task nobody awaits; an error it throws goes to the platform-error hook.
void runDetached(QCoro::Task<void> task);
