#include "systeme/systeme.hpp"
