/*
 * Defines the virtual destructor out of line, for derived objects to run when deleted.
 */
#include "platform/handleref/MReferenceCounter.h"

MReferenceCounter::~MReferenceCounter() = default;
