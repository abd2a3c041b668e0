#include "ValueConversion.h"
