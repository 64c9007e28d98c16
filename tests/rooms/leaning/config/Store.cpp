#include "common/Text.h"
#include "setup/Form.h"
