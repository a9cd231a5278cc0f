#include "KeloGateway.h"
