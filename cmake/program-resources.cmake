# Gives a Windows program of the project its manifest and version
# information, from the project's one version number:
#   tamrivo_program_resources(TARGET DESCRIPTION "..." [DPI_AWARE] [VISUAL_STYLES])
# The manifest asks for the invoker's rights (no elevation prompt, whatever
# the file is called) and names Windows Vista to 11 as supported. Without
# DPI_AWARE the system scales the program's windows on high-DPI screens;
# with it they follow each monitor's DPI (PerMonitorV2). VISUAL_STYLES asks
# for version 6 of the common controls, which draw in the system's style.
function(tamrivo_program_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 program "DPI_AWARE;VISUAL_STYLES" "DESCRIPTION" "")
  set(program_description "${program_DESCRIPTION}")
  get_target_property(program_name ${target} OUTPUT_NAME)
  if(NOT program_name)
    set(program_name ${target})
  endif()
  set(program_dpi_settings "")
  if(program_DPI_AWARE)
    string(CONCAT program_dpi_settings
      "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
      "    <windowsSettings>\n"
      "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
      "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>\n"
      "    </windowsSettings>\n"
      "  </application>\n")
  endif()
  set(program_dependencies "")
  if(program_VISUAL_STYLES)
    string(CONCAT program_dependencies
      "  <dependency>\n"
      "    <dependentAssembly>\n"
      "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\n"
      "                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
      "    </dependentAssembly>\n"
      "  </dependency>\n")
  endif()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(program_manifest "${folder}/${program_name}.manifest")
  set(templates "${PROJECT_SOURCE_DIR}/cmake/resources")
  configure_file("${templates}/program.manifest.in" "${program_manifest}" @ONLY)
  configure_file("${templates}/program.rc.in" "${folder}/${program_name}.rc" @ONLY)
  target_sources(${target} PRIVATE "${folder}/${program_name}.rc")
endfunction()
