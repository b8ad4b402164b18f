/* A program of someone else's, built against the installed development files
 * only: it checks the interface version, then takes the comments out of a
 * small unit and puts them back. Prints "round trip through <version>". */
#include <scrivlock.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  static const char unit[] =
      "unit Greeter;{ says hello }\ninterface\n// none\nimplementation\nend.\n";
  scrivlock_uncomment_result stripped;
  scrivlock_recomment_result restored;
  int ok;
  if (scrivlock_api_version() != SCRIVLOCK_API_VERSION) {
    fprintf(stderr, "interface %d, built for %d\n", scrivlock_api_version(), SCRIVLOCK_API_VERSION);
    return 1;
  }
  if (scrivlock_uncomment(unit, sizeof unit - 1, "Greeter.pas", "Unit1", SCRIVLOCK_DIALECT_AUTO,
                          NULL, 1, &stripped) != SCRIVLOCK_OK ||
      memchr(stripped.stripped, '/', stripped.stripped_size) != NULL) {
    fprintf(stderr, "uncomment failed\n");
    return 1;
  }
  ok = scrivlock_recomment(stripped.stripped, stripped.stripped_size, stripped.module,
                           stripped.module_size, &restored) == SCRIVLOCK_OK &&
       restored.restored_size == sizeof unit - 1 &&
       memcmp(restored.restored, unit, sizeof unit - 1) == 0;
  scrivlock_free(stripped.stripped);
  scrivlock_free(stripped.module);
  scrivlock_free(stripped.message);
  scrivlock_free(restored.restored);
  scrivlock_free(restored.description);
  if (!ok) {
    fprintf(stderr, "recomment did not give the unit back\n");
    return 1;
  }
  printf("round trip through %s\n", scrivlock_version());
  return 0;
}
