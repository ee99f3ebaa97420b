#include "platform/pixops/ListPoint.h"

namespace Ipp {

template class ListPoint<double>;

}  // namespace Ipp
