/* A C program registers and revokes a class object through the library's
 * C-linkage CoRegisterClassObject and CoRevokeClassObject, declared here with
 * types of its own (orvcapture.h is C++ only): the factory is a plain struct
 * whose first field is its method table. */
#include <stdint.h>
#include <stdio.h>

typedef struct Guid {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
} Guid;

typedef struct Factory Factory;
typedef struct FactoryMethods {
  int32_t (*queryInterface)(Factory* self, const Guid* iid, void** object);
  uint32_t (*addRef)(Factory* self);
  uint32_t (*release)(Factory* self);
} FactoryMethods;
struct Factory {
  const FactoryMethods* methods;
  uint32_t refs;
};

int32_t CoRegisterClassObject(const Guid* clsid, Factory* factory, uint32_t context, uint32_t flags, uint32_t* cookie);
int32_t CoRevokeClassObject(uint32_t cookie);

static int32_t QueryInterface(Factory* self, const Guid* iid, void** object) {
  (void)self;
  (void)iid;
  *object = NULL;
  return (int32_t)0x80004002u; /* E_NOINTERFACE */
}
static uint32_t AddRef(Factory* self) { return ++self->refs; }
static uint32_t Release(Factory* self) { return --self->refs; }

int main(void) {
  static const FactoryMethods methods = {QueryInterface, AddRef, Release};
  Factory factory = {&methods, 1};
  const Guid clsid = {0x12345678u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  uint32_t cookie = 0;
  int failed = 0;
  if (CoRegisterClassObject(&clsid, &factory, 1, 1, &cookie) != 0 || cookie == 0) failed = 1;
  if (factory.refs != 2) failed = 1; /* the registry holds one reference */
  if (CoRevokeClassObject(cookie) != 0 || factory.refs != 1) failed = 1;
  if (CoRevokeClassObject(cookie) != (int32_t)0x80070057u) failed = 1; /* E_INVALIDARG */
  if (failed) {
    fprintf(stderr, "FAILED: C registration\n");
    return 1;
  }
  puts("C registration check passed");
  return 0;
}
