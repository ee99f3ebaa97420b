#pragma once

// Compression of saved images; stored by the settings as its number.
enum ICompressionMode : int {
    ICM_None = 0,
    ICM_RunLength = 1,
    ICM_Lzw = 2,
    ICM_Deflate = 3,
};
