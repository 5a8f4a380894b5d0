/*
 * Defines the one Seams object, shared program-wide, with every operation empty.
 */
#include "shell/unitseams.h"

UnitSeams Seams;
