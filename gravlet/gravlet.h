#ifndef GRAVLET_GRAVLET_H
#define GRAVLET_GRAVLET_H
/*
 * Gravlet: reads a picture (BMP, GIF, JPEG, TIFF, PCX, Targa), converts it to 24 bits, resamples it
 * and saves it as a Windows bitmap. An image object is an opaque pointer. No function throws; a null
 * object is accepted everywhere and does nothing. Integer results are 0 on success, non-zero on failure.
 *
 * Call order: InitImageObject, ChangeImageFormat, GetWidth, GetHeight, Stretch or Crop, Save,
 * DeleteImageObject. InitImageObject reads only the header; the pixels are decoded by Save, at the size
 * Stretch asked for, and only the part Crop kept.
 */

#if defined(_WIN32)
#if defined(GRAVLET_BUILDING)
#define GRAVLET_API __declspec(dllexport)
#else
#define GRAVLET_API __declspec(dllimport)
#endif
#else
#define GRAVLET_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the picture at path (UTF-8) and reads its header. deviceContext, a and b are ignored (the
 * caller passes null, -1, -1). Gives null when the file is missing, unreadable, of no known format, or
 * declares more pixels than the library's budget. */
GRAVLET_API void* InitImageObject(const char* path, void* deviceContext, int a, int b);

/* ChangeImageFormat, Stretch, Crop and Save give 0 when done and 1 when not (a null object, an argument
 * out of range, or for Save a picture that cannot be decoded or a file that cannot be written). */

/* 24 is the only depth: the object then gives 24-bit BGR. Any other depth fails and changes nothing. */
GRAVLET_API int ChangeImageFormat(void* image, int bitsPerPixel);

/* The picture's size as shown, after its EXIF orientation; 0 for a null object. */
GRAVLET_API int GetWidth(void* image);
GRAVLET_API int GetHeight(void* image);

/* Asks for the picture resampled to exactly width x height (both at least 1). */
GRAVLET_API int Stretch(void* image, int width, int height);

/* Keeps only the rectangle at left, top of width x height (in the picture as shown, within it): Save
 * then decodes and writes that part alone (resampled to the Stretch size when one was asked). The whole
 * picture again undoes it. Optional: a caller that never calls it gets the whole picture. */
GRAVLET_API int Crop(void* image, int left, int top, int width, int height);

/* format -1 (any other fails): a 24-bit BI_RGB bottom-up Windows bitmap. Written to a temporary file
 * beside path and renamed over it, so path never holds a half-written bitmap; 0 when path holds the new
 * bitmap, 1 when it is left as it was. */
GRAVLET_API int Save(void* image, const char* path, int format);

GRAVLET_API void DeleteImageObject(void* image);

#ifdef __cplusplus
}
#endif

#endif /* GRAVLET_GRAVLET_H */
