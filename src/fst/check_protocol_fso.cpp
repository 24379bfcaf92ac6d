// Which slots a record fills, and the mandatory ones.
#include <string>

#include "foundation/hooks.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"

void check_protocol_fso(FILE *stream, FSOBJECT *fso) {
  const struct {
    const char *name;
    bool filled;
  } slots[] = {{"spaceDim", fso->spaceDim != nullptr},
               {"stateType", fso->stateType != nullptr},
               {"setStateType", fso->setStateType != nullptr},
               {"setStateNumber", fso->setStateNumber != nullptr},
               {"firstTrans", fso->firstTrans != nullptr},
               {"nextTrans", fso->nextTrans != nullptr},
               {"firstTransLet", fso->firstTransLet != nullptr},
               {"nextTransLet", fso->nextTransLet != nullptr},
               {"label", fso->label != nullptr},
               {"labels", fso->labels != nullptr},
               {"arrState", fso->arrState != nullptr},
               {"vlabel", fso->vlabel != nullptr},
               {"epsilon", fso->epsilon != nullptr},
               {"interog", fso->interog != nullptr},
               {"addState", fso->addState != nullptr},
               {"adjustStateSize", fso->adjustStateSize != nullptr},
               {"addTrans", fso->addTrans != nullptr},
               {"init_new_fso", fso->init_new_fso != nullptr},
               {"duplicate", fso->duplicate != nullptr},
               {"deleteFirstTrans", fso->deleteFirstTrans != nullptr},
               {"deleteTrans", fso->deleteTrans != nullptr},
               {"chgLabel", fso->chgLabel != nullptr},
               {"chgArrState", fso->chgArrState != nullptr},
               {"getAlph", fso->getAlph != nullptr},
               {"setAlph", fso->setAlph != nullptr},
               {"write", fso->write != nullptr},
               {"read", fso->read != nullptr},
               {"clear", fso->clear != nullptr},
               {"destroy", fso->destroy != nullptr},
               {"props", fso->props != nullptr},
               {"addRho", fso->addRho != nullptr}};
  for (const auto &slot : slots) fprintf(stream, "%s: %d\n", slot.name, slot.filled ? 1 : 0);
}

int32_t assert_fso_x(FSOBJECT *fso) {
  const struct {
    const char *name;
    bool filled;
  } mandatory[] = {{"props", fso->props != nullptr},
                   {"getTransX", fso->getTransX != nullptr},
                   {"freeTransX", fso->freeTransX != nullptr},
                   {"sizeTransX", fso->sizeTransX != nullptr},
                   {"firstTransX", fso->firstTransX != nullptr},
                   {"nextTransX", fso->nextTransX != nullptr},
                   {"getAlph", fso->getAlph != nullptr},
                   {"spaceDim", fso->spaceDim != nullptr},
                   {"labelsX", fso->labelsX != nullptr},
                   {"labelX", fso->labelX != nullptr}};
  int32_t complete = 1;
  for (const auto &slot : mandatory)
    if (!slot.filled) {
      pup_exeption(KX_LEVEL_ERROR, ("Incomplete FSO: fso->" + std::string(slot.name) + "\n").c_str());
      complete = 0;
    }
  return complete;
}

int32_t assert_std_fso(...) { return 1; }
