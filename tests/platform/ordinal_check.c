/* Checks the export tables of orvimage.dll and orvcommon.dll against the
 * fixed ordinals and argument sizes of the interface.
 *
 * Usage: ordinal_check DLL EXPORTS_DEF [DLL EXPORTS_DEF ...]
 * EXPORTS_DEF is the decorated module-definition file the DLL was linked
 * with ("Name@N @ordinal" lines, N the bytes of the __stdcall arguments).
 * For every entry: the name belongs to the interface at that ordinal and
 * with that argument size, and GetProcAddress gives one and the same
 * function by ordinal and by plain name. The DLL exports nothing else below
 * ordinal 256. All 48 image and video exports are there, and orvimage.dll
 * imports everything of orvcommon.dll by ordinal. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

typedef struct Export {
  const char* name;
  int ordinal;
  int arguments; /* each 32 bits */
} Export;

static const Export kInterface[] = {
    {"OrvBlobAllocate", 1, 2},
    {"OrvBlobRelease", 2, 1},

    {"OrvCreateImageHandle", 1, 1},
    {"OrvDestroyImageHandle", 2, 1},
    {"OrvCopyImage", 3, 2},
    {"OrvReadImageMemory", 4, 2},
    {"OrvReadImageFileA", 5, 2},
    {"OrvLoadRaw", 6, 5},
    {"OrvGetImageWidth", 7, 2},
    {"OrvGetImageHeight", 8, 2},
    {"OrvGetImageBitCount", 9, 2},
    {"OrvWriteJpegMemory", 10, 3},
    {"OrvWriteBitmapMemory", 11, 2},
    {"OrvWriteJpeg2000Memory", 12, 3},
    {"OrvWriteJpegFileA", 13, 3},
    {"OrvWriteBitmapFileA", 14, 2},
    {"OrvWriteJpeg2000FileA", 15, 3},
    {"OrvGetScaledImage", 16, 8},
    {"OrvGetRotatedImage", 17, 6},
    {"OrvGetTokenImage", 18, 8},
    {"OrvWriteJpegROITokenMemory", 19, 4},
    {"OrvWriteJpegROITokenFileA", 20, 4},
    {"OrvSetBrightnessImage", 21, 3},
    {"OrvSetContrastImage", 22, 3},
    {"OrvGetBrightnessImage", 23, 2},
    {"OrvGetContrastImage", 24, 2},
    {"OrvDraw", 25, 10},
    {"OrvDrawDib", 26, 11},
    {"OrvWriteWsqMemory", 27, 3},
    {"OrvWriteWsqFileA", 28, 3},
    {"OrvGetImageBuffer", 29, 2},
    {"OrvGetGrayscaleBuffer", 30, 2},
    {"OrvGetCroppedImage", 31, 6},
    {"OrvWriteFPJpeg2000Memory", 118, 3},
    {"OrvWriteFPJpeg2000FileA", 119, 3},

    {"OrvCreateVideoHandle", 101, 1},
    {"OrvDestroyVideoHandle", 102, 1},
    {"OrvGetVideoSourceCount", 103, 2},
    {"OrvGetCurrentVideoSource", 104, 2},
    {"OrvGetVideoSourceNameA", 105, 4},
    {"OrvEnableVideo", 106, 6},
    {"OrvEnableAnyVideo", 107, 1},
    {"OrvEnableVideoVFW", 108, 6},
    {"OrvEnableAnyVideoVFW", 109, 2},
    {"OrvDisableVideo", 110, 1},
    {"OrvGetVideoWidth", 111, 2},
    {"OrvGetVideoHeight", 112, 2},
    {"OrvGetVideoBitCount", 113, 2},
    {"OrvCaptureImage", 114, 2},
    {"OrvAutoAdjustExposure", 115, 6},
};

enum { kImageAndVideoExports = 48, kOrdinalsScanned = 256 };

static int failures = 0;

static void Fail(const char* dll, const char* what, const char* name) {
  fprintf(stderr, "%s: %s: %s\n", dll, what, name);
  ++failures;
}

static const Export* Find(const char* name) {
  size_t i;
  for (i = 0; i < sizeof kInterface / sizeof kInterface[0]; ++i)
    if (strcmp(kInterface[i].name, name) == 0) return &kInterface[i];
  return NULL;
}

/* Checks the entries of one DLL; returns how many it has. */
static int CheckDll(const char* dll, const char* defPath, int* imageAndVideo) {
  char listed[kOrdinalsScanned] = {0};
  char line[512];
  int entries = 0;
  int ordinal;
  HMODULE module = LoadLibraryA(dll);
  FILE* def = fopen(defPath, "r");
  if (module == NULL) {
    Fail(dll, "cannot be loaded", dll);
    return 0;
  }
  if (def == NULL) {
    Fail(dll, "cannot open", defPath);
    return 0;
  }
  while (fgets(line, sizeof line, def) != NULL) {
    char name[256];
    int bytes = 0;
    const Export* expected;
    FARPROC byName, byOrdinal;
    if (sscanf(line, " %255[A-Za-z0-9_]@%d @%d", name, &bytes, &ordinal) != 3) continue;
    ++entries;
    expected = Find(name);
    if (expected == NULL) {
      Fail(dll, "not an export of the interface", name);
      continue;
    }
    if (ordinal != expected->ordinal) Fail(dll, "listed at the wrong ordinal", name);
    if (bytes != 4 * expected->arguments) Fail(dll, "wrong argument size or calling convention", name);
    if (ordinal > 0 && ordinal < kOrdinalsScanned) listed[ordinal] = 1;
    byName = GetProcAddress(module, name);
    byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(expected->ordinal));
    if (byName == NULL) Fail(dll, "not exported by name", name);
    if (byOrdinal == NULL) Fail(dll, "not exported at its ordinal", name);
    if (byName != byOrdinal) Fail(dll, "name and ordinal give different functions", name);
    if (strncmp(dll, "orvcommon", 9) != 0) ++*imageAndVideo;
  }
  fclose(def);
  for (ordinal = 1; ordinal < kOrdinalsScanned; ++ordinal) {
    char text[32];
    if (listed[ordinal] || GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) == NULL) continue;
    snprintf(text, sizeof text, "ordinal %d", ordinal);
    Fail(dll, "exports an unlisted", text);
  }
  return entries;
}

/* Every function orvimage.dll takes from orvcommon.dll is imported by
 * ordinal (the import lookup table holds ordinals, not names). */
static void CheckImportsByOrdinal(void) {
  HMODULE module = GetModuleHandleA("orvimage.dll");
  const BYTE* base = (const BYTE*)module;
  const IMAGE_NT_HEADERS32* nt;
  const IMAGE_DATA_DIRECTORY* directory;
  const IMAGE_IMPORT_DESCRIPTOR* import;
  int found = 0;
  if (module == NULL) return; /* not among the DLLs checked */
  nt = (const IMAGE_NT_HEADERS32*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
  directory = &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (import = (const IMAGE_IMPORT_DESCRIPTOR*)(base + directory->VirtualAddress); import->Name != 0; ++import) {
    const IMAGE_THUNK_DATA32* thunk;
    if (lstrcmpiA((const char*)(base + import->Name), "orvcommon.dll") != 0) continue;
    found = 1;
    for (thunk = (const IMAGE_THUNK_DATA32*)(base + import->OriginalFirstThunk); thunk->u1.Ordinal != 0; ++thunk)
      if (!IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal))
        Fail("orvimage.dll", "imports by name from",
             (const char*)((const IMAGE_IMPORT_BY_NAME*)(base + thunk->u1.AddressOfData))->Name);
  }
  if (!found) Fail("orvimage.dll", "does not import", "orvcommon.dll");
}

int main(int argc, char** argv) {
  int i;
  int imageAndVideo = 0;
  if (argc < 3 || argc % 2 == 0) {
    fprintf(stderr, "usage: ordinal_check DLL EXPORTS_DEF [DLL EXPORTS_DEF ...]\n");
    return 2;
  }
  for (i = 1; i + 1 < argc; i += 2)
    if (CheckDll(argv[i], argv[i + 1], &imageAndVideo) == 0) Fail(argv[i], "lists no export in", argv[i + 1]);
  CheckImportsByOrdinal();
  if (imageAndVideo != kImageAndVideoExports) {
    fprintf(stderr, "%d image and video exports listed, not %d\n", imageAndVideo, kImageAndVideoExports);
    ++failures;
  }
  printf("ordinal check: %d of %d image and video exports, %d failures\n", imageAndVideo, kImageAndVideoExports,
         failures);
  return failures == 0 ? 0 : 1;
}
