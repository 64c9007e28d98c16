#pragma once
#include "config/Store.h"
