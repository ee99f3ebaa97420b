#pragma once

namespace camsim {

// What a simulated camera answers to a request.
enum class Status {
    Ok,
    InvalidArgument,  // a value the camera cannot take (alignment, geometry, format)
    OutOfRange,       // a property value outside its present range
    NotPresent,       // the camera lacks the property or feature
    Busy,             // the camera already streams
    NotStreaming,     // the stream was stopped
    Timeout,          // no new frame within the wait
    Unplugged,        // the camera left the bus
};

const char* statusText(Status s);

}  // namespace camsim
