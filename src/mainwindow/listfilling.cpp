#include "mainwindow/listfilling.h"

namespace delimora {

ListFillingHandlers connectListFilling(const ListFillingServices& /*services*/)
{
    return {};
}

} // namespace delimora
