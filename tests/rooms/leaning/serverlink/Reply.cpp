#include "serverlink/Reply.h"
#include <string>
