#include "badges/List.h"
#include "punchfiles/File.h"
