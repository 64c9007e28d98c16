#pragma once
// The environment written through Qt, under the lock Qt Test's watchdog
// thread reads it with.
#include "Hermetic.h"

#include <QByteArray>
#include <QtGlobal>

inline EnvironmentWriter QtEnvironment() {
    return {[](const char* name, const char* value) { qputenv(name, QByteArray(value)); },
            [](const char* name) { qunsetenv(name); }};
}
