#pragma once
#include "platform/standin/types.h"
