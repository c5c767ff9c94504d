# Rules on the module graph, checked once every target is declared; a broken
# rule stops the configuration, naming the target, the file and the offending
# dependency or include:
# - engine modules (brindle_module ... ENGINE) link no widget-based Qt module
#   (Qt Widgets and every installed Qt module that depends on it, read from
#   Qt's CMake dependency files), directly or through any dependency, and
#   depend on engine modules only: engines sit below widgets, never beside or
#   above them; nor does any source compiled into an engine include a header
#   of such a module, however it is spelt (<QtWidgets/QLabel>, <QLabel>,
#   <qlabel.h>, <QtWidgets>, <QSvgWidget>): the engine's own sources, those of
#   the helper libraries it links and of the OBJECT libraries whose objects
#   any of them take in;
# - nor does an engine's closure name such a module by a link option, by an
#   imported target's location or link interface, or by a target found in a
#   folder's own CMakeLists (which the top level, where these rules run,
#   cannot see: such a find is refused in an engine's folder);
# - a link of a target built here in an engine's closure is a target, a
#   $<LINK_ONLY:target>, or a plain library name that does not name Qt
#   Widgets: any other generator expression could hide a dependency, so it is
#   refused rather than skipped;
# - a target's source that includes a file of a module folder under src/
#   (the folder that is the longest prefix of the included file's path)
#   depends on that module, directly or through its dependencies. An include
#   is resolved as the compiler does: a quoted one beside the including file
#   first, then under src/; an angle-bracket one under src/;
# - a source named through a generator expression cannot be read here, so
#   only $<TARGET_OBJECTS:...> (whose sources are checked with their own
#   target) is allowed in a target's sources.

# The widget-based Qt modules: Qt Widgets and every installed Qt module that
# depends on it, directly or through another, as Qt's CMake dependency files
# (Qt6<Module>Dependencies.cmake beside Qt6Widgets's folder) record it.
function(_brindle_rules_widget_modules out)
  get_property(known GLOBAL PROPERTY _BRINDLE_WIDGET_MODULES SET)
  if(known)
    get_property(widget GLOBAL PROPERTY _BRINDLE_WIDGET_MODULES)
    set(${out} ${widget} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(configs ${Qt6Widgets_DIR} DIRECTORY)
  file(GLOB files ${configs}/Qt6*/Qt6*Dependencies.cmake)
  set(modules)
  foreach(file ${files})
    file(STRINGS ${file} deps REGEX "^set\\(__qt_[A-Za-z0-9]+_target_deps ")
    if(deps MATCHES "^set\\(__qt_([A-Za-z0-9]+)_target_deps \"(.*)\"\\)$")
      list(APPEND modules ${CMAKE_MATCH_1})
      string(REGEX MATCHALL "Qt6[A-Za-z0-9]+" _deps_of_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(widget Widgets)
  set(grown TRUE)
  while(grown)
    set(grown FALSE)
    foreach(module ${modules})
      if(module IN_LIST widget)
        continue()
      endif()
      foreach(dep ${_deps_of_${module}})
        string(REGEX REPLACE "^Qt6" "" dep ${dep})
        if(dep IN_LIST widget)
          list(APPEND widget ${module})
          set(grown TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set_property(GLOBAL PROPERTY _BRINDLE_WIDGET_MODULES ${widget})
  set(${out} ${widget} PARENT_SCOPE)
endfunction()

# The name of the widget-based Qt module a link item, option or file names
# (Qt6::SvgWidgets, -lQt6Widgets, /usr/lib/libQt6PrintSupport.so.6), in
# <out>; empty when it names none. _brindle_widget_modules holds their names.
function(_brindle_rules_widget_named item out)
  string(TOLOWER "${item}" lower)
  set(found)
  foreach(module ${_brindle_widget_modules})
    string(TOLOWER ${module} name)
    if(lower MATCHES "qt[0-9]*(::)?${name}([^a-z0-9]|$)")
      set(found ${module})
      break()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The header names of the widget-based Qt modules that no other Qt module
# also provides (Qt 6 moved QAction, QShortcut and a few more to Qt Gui and
# left no copy), each in _widget_header_<name> of the caller set to its
# module's name; their folders in <folders_out>.
macro(_brindle_rules_widget_headers folders_out)
  get_target_property(_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER _dirs INCLUDE REGEX "/QtWidgets$")
  get_filename_component(_root ${_dirs} DIRECTORY)
  set(${folders_out})
  foreach(_module ${_brindle_widget_modules})
    list(APPEND ${folders_out} Qt${_module})
    file(GLOB _headers RELATIVE ${_root}/Qt${_module} ${_root}/Qt${_module}/*)
    foreach(_header ${_headers})
      file(GLOB _elsewhere ${_root}/Qt*/${_header})
      list(LENGTH _elsewhere _copies)
      if(_copies EQUAL 1)
        set(_widget_header_${_header} ${_module})
      endif()
    endforeach()
  endforeach()
endmacro()

# The targets an item of a link list names. Generator expressions other than
# LINK_ONLY (a dependency that holds only in some configurations) are not
# followed; plain library names and linker flags name no target.
function(_brindle_rules_link_targets out)
  set(targets)
  foreach(item ${ARGN})
    if(item MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(item MATCHES "^::@" OR item MATCHES "\\$<" OR NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    list(APPEND targets ${item})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The link items a target names itself, as written: for one built here, what
# it links and what it passes on; for an imported or interface target, what
# it passes on.
function(_brindle_rules_raw_links target out)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  set(items)
  if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(linked ${target} LINK_LIBRARIES)
    if(linked)
      list(APPEND items ${linked})
    endif()
  endif()
  get_target_property(passed ${target} INTERFACE_LINK_LIBRARIES)
  if(passed)
    list(APPEND items ${passed})
  endif()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# The targets among a target's own link items.
function(_brindle_rules_direct_deps target out)
  _brindle_rules_raw_links(${target} items)
  _brindle_rules_link_targets(deps ${items})
  list(REMOVE_DUPLICATES deps)
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# Every target a target depends on, directly or through others; kept per
# target, since most targets share most of their dependencies.
function(_brindle_rules_closure target out)
  get_property(known GLOBAL PROPERTY _BRINDLE_CLOSURE_${target} SET)
  if(NOT known)
    # Marked first, so that a cycle ends here.
    set_property(GLOBAL PROPERTY _BRINDLE_CLOSURE_${target} "")
    _brindle_rules_direct_deps(${target} deps)
    set(closure ${deps})
    foreach(dep ${deps})
      # What an imported library links is never one of ours.
      get_target_property(imported ${dep} IMPORTED)
      if(NOT imported)
        _brindle_rules_closure(${dep} more)
        list(APPEND closure ${more})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES closure)
    set_property(GLOBAL PROPERTY _BRINDLE_CLOSURE_${target} "${closure}")
  endif()
  get_property(closure GLOBAL PROPERTY _BRINDLE_CLOSURE_${target})
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# The OBJECT libraries whose objects a target takes in as sources.
function(_brindle_rules_object_sources target out)
  set(found)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    if(source MATCHES "^\\$<TARGET_OBJECTS:([^$<>]+)>$")
      if(TARGET ${CMAKE_MATCH_1})
        list(APPEND found ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# What an imported target names in its files and link interface: in <module>
# the widget-based Qt module named, in <named> where.
function(_brindle_rules_imported_widget target named_out module_out)
  get_target_property(configs ${target} IMPORTED_CONFIGURATIONS)
  set(properties IMPORTED_LOCATION IMPORTED_IMPLIB IMPORTED_LINK_INTERFACE_LIBRARIES
                 IMPORTED_LINK_DEPENDENT_LIBRARIES INTERFACE_LINK_LIBRARIES INTERFACE_LINK_OPTIONS)
  foreach(config ${configs})
    if(config)
      foreach(property IMPORTED_LOCATION IMPORTED_IMPLIB IMPORTED_LINK_INTERFACE_LIBRARIES
                       IMPORTED_LINK_DEPENDENT_LIBRARIES)
        list(APPEND properties ${property}_${config})
      endforeach()
    endif()
  endforeach()
  foreach(property ${properties})
    get_target_property(values ${target} ${property})
    foreach(value ${values})
      _brindle_rules_widget_named("${value}" module)
      if(values AND module)
        set(${named_out} "${property} is ${value}" PARENT_SCOPE)
        set(${module_out} ${module} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${module_out} "" PARENT_SCOPE)
endfunction()

# The imported targets a folder's own CMakeLists makes are seen in that
# folder only: brindle_module has this run at the end of its folder, where
# they are seen, and it records in _BRINDLE_LOCAL_IMPORT_<folder>_<target>
# which widget-based Qt module each names, for the rules at the top level.
function(_brindle_rules_local_imports)
  _brindle_rules_widget_modules(_brindle_widget_modules)
  get_property(found DIRECTORY PROPERTY IMPORTED_TARGETS)
  foreach(target ${found})
    _brindle_rules_widget_named(${target} module)
    set(named "its name")
    if(NOT module)
      _brindle_rules_imported_widget(${target} named module)
    endif()
    if(module)
      set_property(GLOBAL PROPERTY _BRINDLE_LOCAL_IMPORT_${CMAKE_CURRENT_SOURCE_DIR}_${target}
                   "Qt ${module} (${named})")
    endif()
  endforeach()
endfunction()

# Called by brindle_module in its folder: the folder's imported targets are
# read once it is done.
function(brindle_rules_watch_folder)
  get_property(watched DIRECTORY PROPERTY _BRINDLE_RULES_WATCHED)
  if(NOT watched)
    set_property(DIRECTORY PROPERTY _BRINDLE_RULES_WATCHED TRUE)
    cmake_language(DEFER CALL _brindle_rules_local_imports)
  endif()
endfunction()

# An engine's dependencies breadth first, with the path to each: the first
# widget library or non-engine module reached is reported with the chain
# that brings it in, and so is a link item the rules cannot follow. Engine
# modules on the way are checked on their own. Every target built here that
# compiles code into the engine (the engine, the helper libraries it links,
# the OBJECT libraries any of them take objects from) is returned in
# <widget_free_out>, mapped to the engine in _brindle_engine_of_<target>.
function(_brindle_rules_check_engine engine modules engines out widget_free_out)
  set(errors)
  get_target_property(declared_in ${engine} SOURCE_DIR)
  file(RELATIVE_PATH declared_in ${CMAKE_SOURCE_DIR} ${declared_in}/CMakeLists.txt)
  set(queue ${engine})
  set(seen ${engine})
  set(widget_free)
  set(path_${engine} ${engine})
  # A module found in the engine's own folder is seen there only, not here.
  get_target_property(folder ${engine} SOURCE_DIR)
  get_property(found DIRECTORY ${folder} PROPERTY IMPORTED_TARGETS)
  foreach(target ${found})
    _brindle_rules_widget_named(${target} module)
    if(module)
      list(APPEND errors
           "engine module ${engine} (${declared_in}) finds ${target}, of the widget module Qt ${module}")
    endif()
  endforeach()
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      _brindle_rules_imported_widget(${current} named module)
      if(module)
        list(APPEND errors
             "engine module ${engine} (${declared_in}) links Qt ${module} through an imported target: ${path_${current}}, whose ${named}")
      endif()
    else()
      foreach(property LINK_OPTIONS INTERFACE_LINK_OPTIONS LINK_FLAGS STATIC_LIBRARY_OPTIONS)
        get_target_property(options ${current} ${property})
        foreach(option ${options})
          _brindle_rules_widget_named(${option} module)
          if(options AND module)
            list(APPEND errors
                 "engine module ${engine} (${declared_in}) links Qt ${module} by a link option: ${path_${current}} passes ${option}")
          endif()
        endforeach()
      endforeach()
      list(APPEND widget_free ${current})
      _brindle_rules_object_sources(${current} objects)
      foreach(object ${objects})
        if(NOT object IN_LIST seen)
          list(APPEND seen ${object})
          set(path_${object} "${path_${current}} -> objects of ${object}")
          list(APPEND queue ${object})
        endif()
      endforeach()
      _brindle_rules_raw_links(${current} raw)
      foreach(item ${raw})
        if(item MATCHES "^::@" OR item MATCHES "^\\$<LINK_ONLY:[^$<>]+>$")
          continue()
        endif()
        if(item MATCHES "\\$<")
          list(APPEND errors
               "engine module ${engine} (${declared_in}): ${path_${current}} links through the generator expression ${item}, which these rules cannot follow")
        elseif(NOT TARGET ${item})
          _brindle_rules_widget_named(${item} module)
          get_target_property(folder ${current} SOURCE_DIR)
          get_property(local GLOBAL PROPERTY _BRINDLE_LOCAL_IMPORT_${folder}_${item})
          if(local)
            list(APPEND errors
                 "engine module ${engine} (${declared_in}) links ${local} through ${item}, an imported target of its folder: ${path_${current}} -> ${item}")
          elseif(module)
            list(APPEND errors
                 "engine module ${engine} (${declared_in}) links Qt ${module} by name: ${path_${current}} -> ${item}")
          elseif(item MATCHES "::")
            list(APPEND errors
                 "engine module ${engine} (${declared_in}): ${path_${current}} links ${item}, a target found where these rules cannot see it")
          endif()
        endif()
      endforeach()
    endif()
    _brindle_rules_direct_deps(${current} deps)
    foreach(dep ${deps})
      if(dep IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${dep})
      set(path_${dep} "${path_${current}} -> ${dep}")
      _brindle_rules_widget_named(${dep} module)
      get_target_property(imported ${dep} IMPORTED)
      if(imported AND dep MATCHES "^Qt[0-9]*::" AND module)
        list(APPEND errors
             "engine module ${engine} (${declared_in}) links Qt ${module}: ${path_${dep}}")
      elseif(dep IN_LIST modules AND NOT dep IN_LIST engines)
        list(APPEND errors
             "engine module ${engine} (${declared_in}) depends on ${dep}, which is not an engine module: ${path_${dep}}")
      elseif(NOT dep IN_LIST engines)
        list(APPEND queue ${dep})
      endif()
    endforeach()
  endwhile()
  foreach(target ${widget_free})
    set(_brindle_engine_of_${target} ${engine} PARENT_SCOPE)
  endforeach()
  set(${out} ${errors} PARENT_SCOPE)
  set(${widget_free_out} ${widget_free} PARENT_SCOPE)
endfunction()

# Every target declared in a folder and the folders below it.
function(_brindle_rules_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _brindle_rules_all_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The includes of one source file: the project files it names (paths under
# src/), and the headers of widget-based Qt modules it names (the caller's
# _widget_folders_re and _widget_header_<name> say which those are).
function(_brindle_rules_read_includes path project_out widget_out)
  get_filename_component(here ${path} DIRECTORY)
  file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(project)
  set(widget)
  foreach(line ${lines})
    if(line MATCHES "include[ \t]*\"([^\"]+)\"")
      set(name ${CMAKE_MATCH_1})
      set(candidates ${here}/${name} ${CMAKE_SOURCE_DIR}/src/${name})
    elseif(line MATCHES "include[ \t]*<([^>]+)>")
      set(name ${CMAKE_MATCH_1})
      set(candidates ${CMAKE_SOURCE_DIR}/src/${name})
    else()
      continue()
    endif()
    get_filename_component(base ${name} NAME)
    if(name MATCHES "^(${_widget_folders_re})(/|$)" OR (name STREQUAL base AND _widget_header_${name}))
      list(APPEND widget ${name})
      continue()
    endif()
    foreach(candidate ${candidates})
      get_filename_component(candidate ${candidate} ABSOLUTE)
      if(candidate MATCHES "^${CMAKE_SOURCE_DIR}/src/(.+)$" AND EXISTS ${candidate})
        list(APPEND project ${CMAKE_MATCH_1})
        break()
      elseif(EXISTS ${candidate})
        break()
      endif()
    endforeach()
  endforeach()
  set(${project_out} ${project} PARENT_SCOPE)
  set(${widget_out} ${widget} PARENT_SCOPE)
endfunction()

function(brindle_check_module_rules)
  get_property(modules GLOBAL PROPERTY BRINDLE_MODULE_TARGETS)
  get_property(engines GLOBAL PROPERTY BRINDLE_ENGINE_MODULES)
  set(errors)
  _brindle_rules_widget_modules(_brindle_widget_modules)
  _brindle_rules_widget_headers(widget_folders)
  list(JOIN widget_folders "|" _widget_folders_re)

  set(widget_free)
  foreach(engine ${engines})
    _brindle_rules_check_engine(${engine} "${modules}" "${engines}" found reached)
    list(APPEND errors ${found})
    list(APPEND widget_free ${reached})
  endforeach()

  # The module of each folder; an include belongs to the module of the
  # longest leading part of its path that is a module folder.
  foreach(module ${modules})
    get_target_property(folder ${module} BRINDLE_MODULE_DIR)
    set(_module_folder_${folder} ${module})
  endforeach()

  _brindle_rules_all_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    _brindle_rules_closure(${target} closure)
    list(APPEND closure ${target})
    foreach(source ${sources})
      if(source MATCHES "\\$<")
        if(NOT source MATCHES "^\\$<TARGET_OBJECTS:[^$<>]+>$")
          list(APPEND errors
               "${target}: the source ${source} is named through a generator expression, which these rules cannot follow")
        endif()
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      if(NOT path MATCHES "^${CMAKE_SOURCE_DIR}/" OR NOT EXISTS ${path})
        continue()
      endif()
      # A file in several targets is read once.
      if(NOT DEFINED _project_includes_of_${path})
        _brindle_rules_read_includes(${path} project widget)
        set(_project_includes_of_${path} "${project}")
        set(_widget_includes_of_${path} "${widget}")
      endif()
      # Qt's include root is on every Qt target's path, so a widget header
      # compiles in an engine that does not link Qt Widgets.
      if(target IN_LIST widget_free)
        foreach(include ${_widget_includes_of_${path}})
          file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${path})
          set(module ${_widget_header_${include}})
          if(NOT module AND include MATCHES "^Qt([^/]+)")
            set(module ${CMAKE_MATCH_1})
          endif()
          if(target STREQUAL _brindle_engine_of_${target})
            list(APPEND errors "engine module ${target}: ${shown} includes <${include}> of the widget module Qt ${module}")
          else()
            list(APPEND errors
                 "engine module ${_brindle_engine_of_${target}}: ${shown} (compiled into it through ${target}) includes <${include}> of the widget module Qt ${module}")
          endif()
        endforeach()
      endif()
      foreach(included ${_project_includes_of_${path}})
        if(NOT DEFINED _module_of_${included})
          get_filename_component(folder ${included} DIRECTORY)
          while(folder AND NOT DEFINED _module_folder_${folder})
            get_filename_component(folder ${folder} DIRECTORY)
          endwhile()
          set(_module_of_${included} "")
          if(folder)
            set(_module_of_${included} ${_module_folder_${folder}})
          endif()
        endif()
        set(owner ${_module_of_${included}})
        if(owner AND NOT owner IN_LIST closure)
          file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${path})
          list(APPEND errors
               "${target}: ${shown} includes src/${included} of module ${owner}, which ${target} does not depend on")
        endif()
      endforeach()
    endforeach()
  endforeach()

  if(errors)
    list(REMOVE_DUPLICATES errors)
    list(JOIN errors "\n  " shown)
    message(FATAL_ERROR "The module rules are broken:\n  ${shown}\n"
                        "An engine's widget code belongs in a widget module above it; a "
                        "module whose header a target includes belongs in that target's DEPS.")
  endif()
endfunction()

# brindle_lint_prepare: the moc step of every target under src/, tests/ and
# bench/, which `make lint` builds before it parses the code (the lint builds
# clang precompiled headers of its own from the headers' lists).
function(brindle_lint_prepare_target)
  add_custom_target(brindle_lint_prepare)
  foreach(dir src tests bench)
    _brindle_rules_all_targets(${CMAKE_SOURCE_DIR}/${dir} targets)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc AND NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
        add_dependencies(brindle_lint_prepare ${target}_autogen)
      endif()
    endforeach()
  endforeach()
endfunction()
